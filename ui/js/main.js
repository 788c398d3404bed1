// The page's module entry. The palette runs first: the splash waits for its colours and font.
import './palette.js';
import './startup.js';
