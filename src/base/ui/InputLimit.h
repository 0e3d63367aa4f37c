#pragma once

class QLineEdit;

// Caps a box at `width` UTF-16 units, which a column of `width` characters always holds. The
// cap never leaves half of a character outside the BMP (an emoji): where a paste is cut through
// one, the half is dropped, so the box never holds text that cannot be stored as it is shown.
void LimitInput(QLineEdit* edit, int width);
