#pragma once

#include "ui/overview/MarkerColours.h"

#include <QRect>
#include <QString>
#include <QStringList>

namespace tambrix::ui {

// What the program remembers for each user between runs: the recent maps and the folders the
// file dialogs start in. Kept in the platform's settings place for the program (QSettings,
// ~/.config/tambrix/tambrix.conf on Linux, %APPDATA%\tambrix\tambrix.ini on Windows), or, for a
// portable program, in tambrix.ini beside it (KeepPrefsIn); never in appinfo.ini, which stays the
// file of the pick lists and the delays. What cannot be stored is kept for the rest of the run.

/// Length of File > Recent Maps.
inline constexpr int RecentMapsLimit = 8;

/// Keeps everything below in the INI file `file` from now on, instead of the user's own place;
/// an empty `file` goes back to that place. What was kept for the run only is forgotten.
void KeepPrefsIn(const QString& file);
/// The file the store is in, for telling the user.
QString PrefsFileInUse();

/// The maps opened last, newest first, at most RecentMapsLimit.
QStringList RecentMaps();
/// Puts `path` at the top of the recent maps, once, dropping the oldest beyond the limit.
void AddRecentMap(const QString& path);
/// Takes `path` off the recent maps.
void RemoveRecentMap(const QString& path);

/// The folder of the map opened last; empty when none was opened or that folder is gone.
QString MapFolder();
/// Remembers the folder of `mapPath` for the next open dialog.
void RememberMapFolder(const QString& mapPath);

/// The folder of the loadout saved last; empty when none was saved or that folder is gone.
QString LoadoutFolder();
/// Remembers the folder of `loadoutPath` for the next save dialog.
void RememberLoadoutFolder(const QString& loadoutPath);

/// Whether the window keeps copies of the open map's edits for after Exit or a crash: the key
/// "keepCopies" of the group "recovery", true unless it reads false.
bool KeepsRecoveryCopies();

/// Where the Map Overview window stood last, relative to the main window: the top-left of its
/// frame from the top-left of the main window's frame, and its client size; empty before it was
/// first closed.
QRect OverviewPlace();
/// Remembers the place of the Map Overview window, as OverviewPlace gives it; writes nothing
/// when that place is remembered already.
void RememberOverviewPlace(const QRect& place);

/// What the colours of the Map Overview's markers tell (View > Colour By): the key
/// "overview/colourBy"; Kind before it was first chosen, and for a value this program does not
/// know.
ColourBy OverviewColourBy();
/// Remembers the choice of View > Colour By, for this and later runs.
void RememberOverviewColourBy(ColourBy by);

} // namespace tambrix::ui
