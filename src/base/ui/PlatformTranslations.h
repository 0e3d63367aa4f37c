#pragma once

// Loads Qt's own Chinese translations (qtbase_zh_CN.qm, from Qt's translations folder) into the
// application, so that the platform's dialogs (print preview, print, file and folder choice,
// the standard buttons) speak the language of the rest of the program. False when the file is
// missing or unreadable; the dialogs then stay in English.
bool LoadPlatformTranslations();
