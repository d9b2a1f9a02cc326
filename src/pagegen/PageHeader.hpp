// The header lines at the top of a page description (keyword, colon,
// value), over defaults from the settings, read back to the user.
#pragma once

namespace PageHeader {

// Expects the page file at its first line; leaves it at the first body line.
void readPageHeader();

// The defaults and the header lines only, without the read-back.
void loadDefaults();
void readHeaderLines();

}  // namespace PageHeader
