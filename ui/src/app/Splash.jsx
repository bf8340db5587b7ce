import { LockClosedIcon } from '@heroicons/react/24/solid';

export function Splash() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-4 bg-gradient-to-br from-blue-500 to-blue-700">
      <div className="flex h-20 w-20 items-center justify-center rounded-full bg-blue-600 shadow-lg ring-4 ring-white/30">
        <LockClosedIcon className="h-10 w-10 text-white" aria-hidden="true" />
      </div>
      <p className="text-2xl font-bold text-white">Korvane</p>
    </div>
  );
}
