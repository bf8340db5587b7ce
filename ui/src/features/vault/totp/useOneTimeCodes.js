import { useEffect, useRef, useState } from 'react';
import { onEverySecond, stepAt } from './codeClock.js';
import { useOnScreen } from './onScreen.js';

async function requestCode(method, failurePrefix, secret) {
  const generate = window.api?.[method];
  if (typeof generate !== 'function') return { value: 'API_ERROR', ok: false };
  try {
    const answer = await generate(secret);
    return answer?.success ? { value: answer.totp, ok: true } : { value: 'ERROR', ok: false };
  } catch (e) {
    console.error(failurePrefix, e);
    return { value: 'ERROR', ok: false };
  }
}

// The seconds left in the 30-second step, from 30 down to 1, kept up to date while
// `ticking`.
export function useSecondsLeft(ticking) {
  const [secondsLeft, setSecondsLeft] = useState(() => stepAt(Date.now()).secondsLeft);
  useEffect(() => {
    if (!ticking) return undefined;
    setSecondsLeft(stepAt(Date.now()).secondsLeft);
    return onEverySecond((now) => setSecondsLeft(stepAt(now).secondsLeft));
  }, [ticking]);
  return secondsLeft;
}

// The current and next one-time codes of `secret`, for the panel whose element `panelRef`
// holds, and whether the panel is on screen. The codes are asked of the host only while the
// panel is on screen, and only when the page clock is in a step the panel holds
// no codes for: on entering the step right after the held one, the held next code becomes
// the current one and only the new next code is asked. The secret is sent exactly as given.
// Only the newest request of each code is shown, so a slow answer of an earlier step or an
// earlier secret never replaces a later one.
export function useOneTimeCodes(secret, panelRef) {
  const onScreen = useOnScreen(panelRef);
  const [code, setCode] = useState('');
  const [nextCode, setNextCode] = useState('');
  const [loading, setLoading] = useState(true);
  // The secret and step the shown codes were asked for, and the next code once the host
  // has given it for that step.
  const held = useRef({ secret: null, step: null, next: null });
  const tickets = useRef({ current: 0, next: 0 });

  useEffect(() => {
    if (!secret || !onScreen) return undefined;
    const ask = (kind, step) => {
      tickets.current[kind] += 1;
      const ticket = tickets.current[kind];
      const isNewest = () => ticket === tickets.current[kind] && held.current.secret === secret;
      if (kind === 'current') {
        requestCode('generateTOTP', '生成 TOTP 失败:', secret).then(({ value }) => {
          if (!isNewest()) return;
          setCode(value);
          setLoading(false);
        });
      } else {
        requestCode('generateNextTOTP', '生成下一组 TOTP 失败:', secret).then(({ value, ok }) => {
          if (!isNewest()) return;
          setNextCode(value);
          if (ok && held.current.step === step) held.current.next = value;
        });
      }
    };
    const sync = (now) => {
      const { step } = stepAt(now);
      const before = held.current;
      if (before.secret === secret && before.step === step) return;
      held.current = { secret, step, next: null };
      if (before.secret === secret && before.step === step - 1 && before.next !== null) {
        tickets.current.current += 1;
        setCode(before.next);
        setLoading(false);
      } else {
        ask('current', step);
      }
      ask('next', step);
    };
    sync(Date.now());
    return onEverySecond(sync);
  }, [secret, onScreen]);

  return { code, nextCode, loading, onScreen };
}
