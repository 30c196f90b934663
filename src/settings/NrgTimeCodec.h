#pragma once
// The two daily time windows of the energy-management (NRG) settings: clock texts typed by the
// user, and the optional block at the end of the NRG text ("T1_" and six words: start and end
// of window 1 and 2 in minutes after midnight, then the relay masks of the two windows).
#include "common/BiText.h"

#include <QString>
#include <QStringView>
#include <array>

namespace vantorel {

using TNrgTimeWords = std::array<quint16, 6>;

// "H", "HH", "H:MM" or "HH:MM" (surrounding blanks ignored) to minutes after midnight.
bool TryParseClockMinutes(QStringView text, int &minutes);
// "8" for whole hours, "08:05" otherwise.
QString FormatClockMinutes(int minutes);

// Times at most 1439, masks at most 4095, and a window with relays has different start and end
// (it may run over midnight).
bool ValidNrgTimeWindows(const TNrgTimeWords &words);
// "T1_" and the six words as four upper-case hex digits, each followed by "_" (33 characters);
// empty when the words are not valid (message: NrgTimeWindowsInvalidMessage).
QString EncodeNrgTimeWindows(const TNrgTimeWords &words);
TBiText NrgTimeWindowsInvalidMessage();
// Zeros and success for a text without the block (197, 201 or 202 characters); the block's
// words for a valid text of 235 characters; failure otherwise.
bool DecodeNrgTimeWindows(QStringView text, TNrgTimeWords &words);

// Controller firmware that understands the block: 4.83 and later 4.x, 5.55..8.x with a minor of
// at least 55; never a minor of 100 or more.
bool NrgTimeWindowsSupported(int versionMajor, int versionMinor);

}  // namespace vantorel
