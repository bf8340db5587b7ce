import { useEffect, useState } from 'react';

export const MOBILE_BELOW = 768;
export const DESKTOP_FROM = 1024;

// Narrow below 768 CSS pixels, medium from 768 to 1023, wide from 1024.
export function classifyViewport(width, height) {
  return {
    isMobile: width < MOBILE_BELOW,
    isTablet: width >= MOBILE_BELOW && width < DESKTOP_FROM,
    orientation: width > height ? 'landscape' : 'portrait',
  };
}

export function useResponsive() {
  const [state, setState] = useState({ isMobile: false, isTablet: false, orientation: 'portrait' });

  useEffect(() => {
    const update = () => setState(classifyViewport(window.innerWidth, window.innerHeight));
    update();
    window.addEventListener('resize', update);
    window.addEventListener('orientationchange', update);
    return () => {
      window.removeEventListener('resize', update);
      window.removeEventListener('orientationchange', update);
    };
  }, []);

  return {
    ...state,
    isDesktop: !state.isMobile && !state.isTablet,
    isLandscape: state.orientation === 'landscape',
    isPortrait: state.orientation === 'portrait',
  };
}
