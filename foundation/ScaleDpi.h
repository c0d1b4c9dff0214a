#pragma once

// Panel layouts are in pixels of a 96-DPI screen; owner-drawn parts and child pages are placed
// through this so they keep their place on denser screens.

// pixels x the screen's vertical DPI / 96, truncated toward zero.
int ScaleDpi(int pixels);
