// Waits in the screen tests allow for a loaded CI machine; they end as soon as the screen is there.
import { configure } from '@testing-library/react';

configure({ asyncUtilTimeout: 10000 });
