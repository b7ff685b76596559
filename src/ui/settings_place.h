#pragma once
// Where the viewer keeps its settings (window places, view options, the picture folder): the
// QSettings of the organisation and application names that qbem sets, ~/.config/Quenby/qbem.conf
// on Linux. The first versions set no organisation, so their file is under "Unknown Organization";
// it is read once, into the new file, when that does not exist yet.

#include <QString>

namespace qbem::ui {

// The file the first versions wrote, beside the current one: <config>/Unknown Organization/<app>.conf.
QString earlierSettingsFile();

// Copies every key of the earlier file into the current settings when the current file does not
// exist yet and the earlier one is a regular file (not a link, not a device) of at most 1 MB. The
// earlier file is left as it is. True when something was taken over.
bool adoptEarlierSettings();

}  // namespace qbem::ui
