import { joinClasses } from '../utils/joinClasses.js';

export function FeatureGrid({ children, className }) {
  return <div className={joinClasses('grid w-full auto-rows-[22rem] grid-cols-3 gap-4', className)}>{children}</div>;
}
