import { useTranslation } from 'react-i18next';
import { meterReading } from '../../../api/strength.js';

const TIER_COLOURS = { weak: '#EF4444', medium: '#F59E0B', strong: '#10B981', veryStrong: '#3B82F6' };

// The strength of the typed password: its tier word and a bar in the tier's colour, and
// suggestions when the scorer gives any.
export function StrengthMeter({ result }) {
  const { t } = useTranslation();
  const { tier, percent } = meterReading(result.strength);
  const colour = TIER_COLOURS[tier];
  const suggestions = Array.isArray(result.feedback) ? result.feedback : [];
  return (
    <div className="mt-2 space-y-1">
      <div className="flex items-center justify-between text-xs">
        <span className="text-gray-500">{t('fields.passwordStrength')}</span>
        <span className="font-medium" style={{ color: colour }}>
          {t(`common.strengths.${tier}`)}
        </span>
      </div>
      <div className="h-1.5 overflow-hidden rounded-full bg-gray-200">
        <div
          role="meter"
          aria-label={t('fields.passwordStrength')}
          aria-valuemin={0}
          aria-valuemax={5}
          aria-valuenow={result.strength}
          className="h-full rounded-full transition-all"
          style={{ width: `${percent}%`, backgroundColor: colour }}
        />
      </div>
      {suggestions.length > 0 && (
        <p className="text-xs text-gray-500">
          {t('common.suggestion')}: {suggestions.join(', ')}
        </p>
      )}
    </div>
  );
}
