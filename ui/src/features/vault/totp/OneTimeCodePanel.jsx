import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { CopyButton } from '../../../components/CopyButton.jsx';
import { RevealButton } from '../../../components/RevealButton.jsx';
import { compositesAnimations } from '../../../framework/index.js';
import { withTexts } from '../../../i18n/listTexts.jsx';
import { joinClasses } from '../../../utils/joinClasses.js';
import { moveBar, stopBar } from './barMotion.js';
import { drawText } from './drawnText.js';
import { countdownBar } from './codeClock.js';
import { DEFAULT_ACCOUNT, DEFAULT_ISSUER, LOADING_CODE, MASKED } from './panelTexts.js';
import { useOneTimeCodes, useSecondsLeft } from './useOneTimeCodes.js';

const COPIED_MS = 2000;

// The texts that change every second sit in boxes of a fixed size whose inside is laid out
// on its own, so a tick lays out those few boxes instead of the whole list. Such a box must
// not be a flex or grid item itself (the browser then lays out its container again). Only
// the parts that show the seconds draw again at a tick. Where the window paints without
// compositing the seconds are drawn into canvases instead (`Seconds`), and a tick lays out
// nothing at all.
const TICKING_BOX = 'block h-4 overflow-hidden whitespace-nowrap [contain:strict]';
// The seconds' canvases, in CSS pixels: a line of the ticking box, "(29s)" of the 12-pixel
// monospace text after the next code, and the countdown's column (w-8).
const SECONDS_HEIGHT_PX = 16;
const NEXT_SECONDS_PX = 40;
const COUNTDOWN_SECONDS_PX = 32;

// Seconds shown as `text`: document text where the browser composites, else drawn while
// `ticking` into a canvas `width` by SECONDS_HEIGHT_PX CSS pixels, skipped by assistive
// technology, which the countdown bar tells the seconds. Without compositing every layout is
// paid on the page's thread, and WebKit lays out the whole page when two boxes apart from
// each other change in one frame, as the seconds of every panel on screen do at a tick.
function Seconds({ text, ticking, width, className, align }) {
  const canvasRef = useRef(null);
  useLayoutEffect(() => {
    if (!compositesAnimations && ticking) drawText(canvasRef.current, text, { width, height: SECONDS_HEIGHT_PX, align });
  }, [text, ticking, width, align]);
  if (compositesAnimations) return text;
  return <canvas ref={canvasRef} aria-hidden="true" className={className} style={{ width, height: SECONDS_HEIGHT_PX }} />;
}

// The next code and the seconds left, under the current code.
function NextCode({ nextCode, ticking }) {
  const secondsLeft = useSecondsLeft(ticking);
  return (
    <div className={joinClasses('w-28 font-mono text-xs text-gray-400', TICKING_BOX)} data-next-code>
      {nextCode} <Seconds text={`(${secondsLeft}s)`} ticking={ticking} width={NEXT_SECONDS_PX} className="inline-block align-top" />
    </div>
  );
}

// The bar filled by the share of the step left, in the colours of the time left, and the
// seconds beside it. Each change of the share eases out over a second: a CSS transition where
// the browser animates it off the page's thread, else steps drawn by barMotion.js.
function Countdown({ ticking }) {
  const secondsLeft = useSecondsLeft(ticking);
  const bar = countdownBar(secondsLeft);
  const share = bar.width / 100;
  const barRef = useRef(null);
  useLayoutEffect(() => {
    if (!compositesAnimations) moveBar(barRef.current, share);
  }, [share]);
  useEffect(() => {
    const element = barRef.current;
    return () => stopBar(element);
  }, []);
  return (
    <div className="flex items-center gap-2">
      <div className="h-2 flex-1 overflow-hidden rounded-full bg-gray-200 resting:overflow-visible">
        <div
          ref={barRef}
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={30}
          aria-valuenow={secondsLeft}
          className={joinClasses('h-full w-full origin-left rounded-full', compositesAnimations && 'transition-transform duration-1000 ease-out')}
          style={{ ...(compositesAnimations && { transform: `scaleX(${share})` }), backgroundImage: `linear-gradient(to right, ${bar.from}, ${bar.to})` }}
        />
      </div>
      <span className="w-8 shrink-0 text-right font-mono text-xs text-gray-500">
        <span className={TICKING_BOX}>
          <Seconds text={`${secondsLeft}s`} ticking={ticking} width={COUNTDOWN_SECONDS_PX} className="block" align="right" />
        </span>
      </span>
    </div>
  );
}

function Codes({ t, secret, issuer, accountName }) {
  const panelRef = useRef(null);
  const { code, nextCode, loading, onScreen } = useOneTimeCodes(secret, panelRef);
  const [revealed, setRevealed] = useState(false);
  const [justCopied, setJustCopied] = useState(false);
  const copiedTimer = useRef(null);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const copyCode = async () => {
    try {
      await navigator.clipboard.writeText(code);
      setJustCopied(true);
      clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setJustCopied(false), COPIED_MS);
    } catch (e) {
      console.error('复制失败:', e);
    }
  };

  const isDefaultAccount = issuer === DEFAULT_ISSUER && accountName === DEFAULT_ACCOUNT;

  return (
    <div ref={panelRef} className="space-y-3">
      <div>
        <div className="mb-1 text-xs font-medium text-gray-500">{t('totp.secretLabel')}</div>
        <div className="flex items-center gap-2">
          <div
            aria-label={t('totp.secretLabel')}
            className={joinClasses('min-w-0 flex-1 truncate rounded-md bg-gray-50 px-2 py-1 font-mono text-sm resting:overflow-visible', !revealed && 'select-none')}
          >
            {revealed ? secret : MASKED}
          </div>
          <RevealButton revealed={revealed} onToggle={() => setRevealed((v) => !v)} label={t('actions.show')} />
          <CopyButton text={secret} label={t('totp.copySecret')} />
        </div>
      </div>

      <div>
        <div className="mb-1 text-xs font-medium text-gray-500">{t('totp.codeLabel')}</div>
        <div className="flex items-center justify-between gap-2 rounded-lg bg-gray-50 px-3 py-2">
          <div className="min-w-0">
            <button
              type="button"
              onClick={copyCode}
              title={t('totp.clickToCopy')}
              aria-label={t('totp.codeLabel')}
              className={joinClasses(
                'font-mono text-2xl font-bold tracking-widest transition-transform',
                justCopied ? 'scale-105 text-green-600' : 'text-gray-900',
              )}
            >
              {loading ? LOADING_CODE : code}
            </button>
            {nextCode && <NextCode nextCode={nextCode} ticking={onScreen} />}
          </div>
          <CopyButton text={code} label={t('totp.copyCode')} />
        </div>
      </div>

      <Countdown ticking={onScreen} />

      <div className="text-center text-xs text-gray-400">
        <div>{t('totp.refreshNote')}</div>
        <div>{isDefaultAccount ? t('totp.syncNote') : t('totp.forAccount', { issuer, account: accountName })}</div>
      </div>
    </div>
  );
}

// A one-time-code secret (masked), its current and next codes and the countdown to the next
// step. The codes come from the host; with no secret the panel only says so.
export const OneTimeCodePanel = withTexts(function OneTimeCodePanel({ texts, secret, issuer = DEFAULT_ISSUER, accountName = DEFAULT_ACCOUNT }) {
  const { t } = texts;
  if (!secret) return <p className="py-2 text-center text-sm text-gray-400">{t('totp.noSecret')}</p>;
  return <Codes t={t} secret={secret} issuer={issuer} accountName={accountName} />;
});
