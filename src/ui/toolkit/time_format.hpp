#pragma once
// The one m:ss formatter every readout uses. The value is rounded to the unit
// shown first and only then split into minutes and seconds, so 59.9996 s at
// three decimals is "01:00.000" (minutes two digits wide), never "00:60.000".

#include <string>

namespace vorlane::ui::toolkit {

/// "m:ss" with `decimals` (0..6) digits of seconds after a '.', minutes at
/// least `minute_digits` wide (zero padded). Negative and NaN seconds show as
/// zero; huge values saturate.
std::string format_min_sec(double seconds, int decimals, int minute_digits = 1);

}  // namespace vorlane::ui::toolkit
