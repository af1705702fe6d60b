#pragma once

#include "core/MapDocument.h"
#include "core/SettingsStore.h"
#include "ui/platform/Dialogs.h"
#include "ui/widgets/RichTextBoxAdapter.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>

class QAction;
class QShowEvent;

namespace tambrix::ui {

class LoadoutView;

/// The output window "Loadout Created": the loadout text in a read-only rich-text box, with
/// Save, Copy to Clipboard and the Colorized switch, which is stored in the settings file at once.
/// A sizable tool window with a close box only; the box fills the area under the menu bar.
class frmOutput : public QDialog {
    Q_OBJECT

public:
    /// Made hidden, its Colorized check mark set from the document's ColorizeFlag. Saving goes
    /// through the main window's dialog `cd`; problems are told through `dialogs`.
    frmOutput(core::MapDocument& document, const core::PickLists& lists,
              std::filesystem::path settingsPath, CommonDialog& cd, Dialogs& dialogs);
    ~frmOutput() override;

    /// Puts the loadout text of the current map into the box, coloured when `coloured`, else
    /// black, with the caret at the start.
    void ShowLoadout(bool coloured);

    /// With `readOnly` the settings file is never written: Colorized then changes colouring for
    /// this run only and tells so through ColouringForRunOnly instead.
    void SetSettingsReadOnly(bool readOnly) { m_settingsReadOnly = readOnly; }

    RichTextBoxAdapter& Box() { return *m_box; }
    LoadoutView* Text1 = nullptr;

    // Menu handlers.
    void mnuSave_Click();
    void mnuClose_Click();
    void mnuCopy_Click();
    void mnuColorize_Click();

signals:
    /// Save wrote the loadout text to a file.
    void Saved();
    /// Colorized switched colouring `on` (or off) without storing it: the settings file is one
    /// that is never written.
    void ColouringForRunOnly(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ColourAll(std::uint32_t colour, bool thenColorize);

    core::MapDocument& m_document;
    const core::MapState& m_state;
    const core::PickLists& m_lists;
    std::filesystem::path m_settingsPath;
    CommonDialog& m_cd;
    Dialogs& m_dialogs;
    std::unique_ptr<RichTextBoxAdapter> m_box;
    QAction* mnuColorize = nullptr;
    bool m_settingsReadOnly = false;
};

} // namespace tambrix::ui
