import { ChevronLeftIcon, ChevronRightIcon } from '@heroicons/react/24/outline';
import { joinClasses } from '../../../utils/joinClasses.js';
import { GAP, pageBarItems } from './vaultQuery.js';

// Previous, the page numbers (with gaps beyond seven pages) and next.
export function PageBar({ page, pageCount, onPageChange }) {
  const arrow = 'rounded-lg p-2 text-gray-600 hover:bg-gray-100 disabled:cursor-not-allowed disabled:opacity-40';
  return (
    <nav className="mt-6 flex items-center justify-center gap-1">
      <button type="button" aria-label="‹" className={arrow} disabled={page <= 1} onClick={() => onPageChange(Math.max(1, page - 1))}>
        <ChevronLeftIcon className="h-4 w-4" aria-hidden="true" />
      </button>
      {pageBarItems(pageCount, page).map((item, i) =>
        item === GAP ? (
          <span key={`gap-${i}`} className="px-2 text-sm text-gray-400">
            {GAP}
          </span>
        ) : (
          <button
            key={item}
            type="button"
            aria-current={item === page ? 'page' : undefined}
            onClick={() => onPageChange(item)}
            className={joinClasses(
              'min-w-9 rounded-lg px-3 py-1.5 text-sm font-medium',
              item === page ? 'bg-blue-600 text-white' : 'text-gray-700 hover:bg-gray-100',
            )}
          >
            {item}
          </button>
        ),
      )}
      <button type="button" aria-label="›" className={arrow} disabled={page >= pageCount} onClick={() => onPageChange(Math.min(pageCount, page + 1))}>
        <ChevronRightIcon className="h-4 w-4" aria-hidden="true" />
      </button>
    </nav>
  );
}
