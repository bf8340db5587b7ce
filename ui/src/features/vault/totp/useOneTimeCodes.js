import { useEffect, useRef, useState } from 'react';
import { stepAt } from './codeClock.js';

const POLL_MS = 100;

async function requestCode(method, failurePrefix, secret) {
  const generate = window.api?.[method];
  if (typeof generate !== 'function') return 'API_ERROR';
  try {
    const answer = await generate(secret);
    return answer?.success ? answer.totp : 'ERROR';
  } catch (e) {
    console.error(failurePrefix, e);
    return 'ERROR';
  }
}

// The current and next one-time codes of `secret`, asked of the host whenever the page
// clock enters a new 30-second step, and the seconds left in the step. The secret is sent
// exactly as given. Only the newest request of each code is shown, so a slow answer of an
// earlier step or an earlier secret never replaces a later one.
export function useOneTimeCodes(secret) {
  const [code, setCode] = useState('');
  const [nextCode, setNextCode] = useState('');
  const [secondsLeft, setSecondsLeft] = useState(() => stepAt(Date.now()).secondsLeft);
  const [loading, setLoading] = useState(true);
  const latest = useRef(0);

  useEffect(() => {
    if (!secret) return undefined;
    let live = true;
    const request = () => {
      latest.current += 1;
      const ticket = latest.current;
      const isNewest = () => live && ticket === latest.current;
      requestCode('generateTOTP', '生成 TOTP 失败:', secret).then((value) => {
        if (!isNewest()) return;
        setCode(value);
        setLoading(false);
      });
      requestCode('generateNextTOTP', '生成下一组 TOTP 失败:', secret).then((value) => {
        if (isNewest()) setNextCode(value);
      });
    };

    const first = stepAt(Date.now());
    let { step } = first;
    setSecondsLeft(first.secondsLeft);
    request();
    const timer = setInterval(() => {
      const now = stepAt(Date.now());
      setSecondsLeft(now.secondsLeft);
      if (now.step !== step) {
        step = now.step;
        request();
      }
    }, POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [secret]);

  return { code, nextCode, secondsLeft, loading };
}
