import { ArrowRightIcon } from '@heroicons/react/24/outline';
import { joinClasses } from '../utils/joinClasses.js';

// One card of the feature grid; it spans all three columns unless `className` says otherwise.
export function FeatureCard({ name, className, background, Icon, description, href, onClick, cta, comment, ctaClassName = '' }) {
  const ctaContent = (
    <>
      {cta}
      {cta && <ArrowRightIcon className="ml-2 w-4 h-4" aria-hidden="true" />}
    </>
  );
  const ctaStyle = joinClasses('pointer-events-auto inline-flex items-center rounded-md px-3 py-1.5 text-sm font-medium text-blue-600 hover:bg-blue-50', ctaClassName);

  return (
    <div
      onClick={onClick}
      className={joinClasses(
        'group relative col-span-3 flex flex-col justify-between overflow-hidden rounded-xl bg-white',
        '[box-shadow:0_0_0_1px_rgba(0,0,0,.03),0_2px_4px_rgba(0,0,0,.05),0_12px_24px_rgba(0,0,0,.05)]',
        'dark:bg-gray-900',
        onClick && 'cursor-pointer',
        className,
      )}
    >
      <div>{background}</div>
      {comment}
      <div className="pointer-events-none z-10 flex transform-gpu flex-col gap-1 p-6 transition-all duration-300 group-hover:-translate-y-10">
        {Icon && (
          <Icon className="h-12 w-12 origin-left transform-gpu text-gray-700 transition-all duration-300 ease-in-out group-hover:scale-75 dark:text-gray-300" />
        )}
        <h3 className="text-xl font-semibold text-gray-700 dark:text-gray-300">{name}</h3>
        <p className="max-w-lg text-gray-400">{description}</p>
      </div>
      <div className="pointer-events-none absolute bottom-0 flex w-full translate-y-10 transform-gpu flex-row items-center p-4 opacity-0 transition-all duration-300 group-hover:translate-y-0 group-hover:opacity-100">
        {onClick ? (
          <button type="button" onClick={onClick} className={ctaStyle}>
            {ctaContent}
          </button>
        ) : (
          <a href={href} className={ctaStyle}>
            {ctaContent}
          </a>
        )}
      </div>
      <div className="pointer-events-none absolute inset-0 transform-gpu transition-all duration-300 group-hover:bg-black/[.03] dark:group-hover:bg-gray-800/10" />
    </div>
  );
}
