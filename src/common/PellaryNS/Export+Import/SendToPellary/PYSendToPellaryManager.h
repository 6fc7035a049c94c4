#pragma once
// PYSendToPellaryManager: puts the application among the programs a PDF can
// be handed to. macOS lists the items of "PDF Services" in every print
// dialog; the Linux desktops list the desktop entries of the user's XDG
// applications folder in "Open with" for the MIME types they declare. The
// item is therefore a desktop entry named "Send PDF to Pellary" for
// application/pdf in $XDG_DATA_HOME/applications (~/.local/share/applications),
// written as "Send PDF to Pellary.desktop".
//
// The item counts as installed when something that is not a folder is at its
// path. A folder there is the older form of the item and is removed before
// the entry is written.

#include <functional>
#include <optional>
#include <string>

#include "shared/UtilsNS/KRException.h"

class PYSendToPellaryManager {
public:
    // What the folder chooser of the interactive mode is shown with.
    struct FolderRequest {
        std::string prompt;   // the button text
        std::string message;  // the instruction line
        std::string startFolder;
    };
    // Stands in for the open panel: answers the chosen folder, or none when
    // the user cancels. Set by the user interface; without one the interactive
    // mode asks nothing.
    using FolderChooser = std::function<std::optional<std::string>(const FolderRequest& request)>;

    static PYSendToPellaryManager& Shared();

    // The folder the item lives in ($XDG_DATA_HOME/applications, read at
    // every call so that a changed environment is seen) and the item's path.
    static std::string servicesFolder();
    static std::string itemPath();
    // The name shown to the user and the entry's file name.
    static constexpr char kItemName[] = "Send PDF to Pellary";
    static constexpr char kItemFileName[] = "Send PDF to Pellary.desktop";

    bool isSendPdfUtilityInstalled() const;
    // True when the item is in place afterwards; otherwise false, with the
    // reason in `error` when there is one (a cancelled chooser gives none).
    bool installSendPdfUtility(bool interactive, bool force, std::optional<KRError>& error);
    // True when the folder exists or was created.
    bool checkPDFServicesDirExists(std::optional<KRError>& error);

    void setOnChooseFolder(FolderChooser chooser) { onChooseFolder_ = std::move(chooser); }
    // The program the entry starts; by default the running program (the
    // application installs the item for itself). Tests point it elsewhere.
    void setProgramPathForTesting(std::optional<std::string> path) { programPath_ = std::move(path); }

    // The entry's text for a program path; none when the path cannot be put
    // into an entry (not absolute, or holding a line break or a NUL).
    static std::optional<std::string> desktopEntryForProgram(const std::string& programPath);

private:
    PYSendToPellaryManager() = default;
    void migrate();
    std::optional<std::string> programPath() const;

    FolderChooser onChooseFolder_;
    std::optional<std::string> programPath_;
};
