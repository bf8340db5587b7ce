import { LockClosedIcon } from '@heroicons/react/24/solid';
import { Spinner } from './Spinner.jsx';

// The centred card of the set-up and login screens on their blue-violet gradient.
export function UnlockCard({ title, children }) {
  return (
    <div className="flex min-h-full items-center justify-center bg-gradient-to-br from-blue-500 via-indigo-500 to-violet-600 p-4">
      <main className="w-full max-w-md rounded-3xl bg-white/95 p-8 shadow-2xl">
        <div className="mb-6 flex flex-col items-center">
          <div className="mb-4 flex h-16 w-16 items-center justify-center rounded-full bg-gradient-to-br from-blue-500 to-violet-600">
            <LockClosedIcon className="h-8 w-8 text-white" aria-hidden="true" />
          </div>
          <h1 className="text-2xl font-bold text-gray-900">{title}</h1>
        </div>
        {children}
      </main>
    </div>
  );
}

export function ErrorBox({ error }) {
  if (!error) return null;
  return (
    <div role="alert" className="rounded-xl border border-red-200 bg-red-50 px-4 py-3 text-sm text-red-700">
      {error}
    </div>
  );
}

export function SubmitButton({ busy, disabled, label, busyLabel }) {
  return (
    <button
      type="submit"
      disabled={disabled}
      className="flex w-full items-center justify-center gap-2 rounded-xl bg-gradient-to-r from-blue-600 to-violet-600 px-4 py-3 font-semibold text-white shadow-lg transition hover:from-blue-700 hover:to-violet-700 disabled:cursor-not-allowed disabled:opacity-50"
    >
      {busy && <Spinner />}
      {busy ? busyLabel : label}
    </button>
  );
}
