import { LockClosedIcon } from '@heroicons/react/24/solid';

// The splash while the start-up check runs: the same markup as the one the page document
// draws before any script, styled by the document itself, so the hand-over does not show.
export function Splash() {
  return (
    <div data-splash="">
      <div>
        <LockClosedIcon aria-hidden="true" />
      </div>
      <p>Korvane</p>
    </div>
  );
}
