#pragma once

#include "base/ServiceOutcome.h"

// The menu's setting in js.ini of the data folder: ShowHidden=1 in section [Menu] shows the
// menu items that are kept hidden (the outpatient screens, the restore screens ...).
namespace MenuSettings {
bool showHidden();
// Writes the setting through IniFile (the whole file replaced or left as it was); only
// operator 1 may change it.
ServiceOutcome setShowHidden(bool shown);
} // namespace MenuSettings
