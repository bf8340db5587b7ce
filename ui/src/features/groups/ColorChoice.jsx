import { useTranslation } from 'react-i18next';
import { CheckIcon } from '@heroicons/react/24/outline';
import { GROUP_COLOR_PALETTE, isPaletteColor } from './catalogue.js';

// One row of colour choices: the twelve palette colours, then a custom colour taken from
// the browser's colour picker. `look` is "fill" (filled circles, for the tag background) or
// "ring" (rings, for the icon colour). Colours are compared as exact texts.
export function ColorChoice({ label, value, onChange, look }) {
  const { t } = useTranslation();
  const custom = !isPaletteColor(value);
  return (
    <fieldset>
      <legend className="mb-2 text-sm font-medium text-gray-700">{label}</legend>
      <div className="flex flex-wrap items-center gap-2">
        {GROUP_COLOR_PALETTE.map(({ hex, name }) => (
          <button
            key={hex}
            type="button"
            title={name}
            aria-label={name}
            aria-pressed={value === hex}
            onClick={() => onChange(hex)}
            className="relative flex h-7 w-7 items-center justify-center rounded-full transition-transform hover:scale-110"
            style={look === 'fill' ? fillSwatch(hex) : ringSwatch(hex, value === hex)}
          >
            {look === 'fill' && value === hex && <CheckIcon className="h-4 w-4 text-white" strokeWidth={3} aria-hidden="true" />}
            {look === 'ring' && value === hex && <Dot color={hex} />}
          </button>
        ))}
        <label
          title={t('common.optional')}
          className="relative flex h-7 w-7 cursor-pointer items-center justify-center rounded-full text-sm text-gray-400"
          style={look === 'fill' ? customFill(value, custom) : customRing(value, custom)}
        >
          {!custom && <span aria-hidden="true">+</span>}
          {custom && look === 'fill' && <CheckIcon className="h-4 w-4 text-white" strokeWidth={3} aria-hidden="true" />}
          {custom && look === 'ring' && <Dot color={value} />}
          <input
            type="color"
            aria-label={`${label}: ${t('common.optional')}`}
            value={/^#[0-9a-fA-F]{6}$/.test(value) ? value.toLowerCase() : '#000000'}
            onChange={(e) => onChange(e.target.value)}
            className="absolute inset-0 h-full w-full cursor-pointer opacity-0"
          />
        </label>
      </div>
    </fieldset>
  );
}

function Dot({ color }) {
  return <span aria-hidden="true" className="block h-2.5 w-2.5 rounded-full" style={{ backgroundColor: color }} />;
}

function fillSwatch(hex) {
  return { backgroundColor: hex };
}

function ringSwatch(hex, selected) {
  return {
    border: `3px solid ${hex}`,
    backgroundColor: selected ? `${hex}30` : 'transparent',
    boxShadow: selected ? `0 0 0 1.5px ${hex}` : undefined,
  };
}

function customFill(value, custom) {
  return { border: '2px dashed #9CA3AF', backgroundColor: custom ? value : 'transparent' };
}

function customRing(value, custom) {
  if (!custom) return { border: '3px solid #D1D5DB' };
  // A grey hairline outside the ring keeps a white choice (the default) visible.
  return { border: `3px solid ${value}`, boxShadow: `0 0 0 1.5px ${value}, 0 0 0 2.5px #D1D5DB` };
}
