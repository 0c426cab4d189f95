#pragma once
// The rules of a general-settings save, without a database: the window and
// the import commands check through these, so no rule is written twice.
#include <QString>
#include <optional>

namespace velmic {

// Captions of the general tab's labels that its messages name, in the
// language of the interface.
QString slotCaption();
QString payrollDbCaption();
QString displayNameThCaption();
QString displayNameEnCaption();
QString pictureFolderCaption();
QString documentFolderCaption();
QString shortNameCaption();
QString leaveLinkCaption();

// What the general tab holds when the administrator saves.
struct GeneralTabInput {
    QString documentFolder;     // documentFolderList text
    QString port;            // portEdit
    bool payrollChosen = false; // payrollDbList has a selected entry
    QString slotCount;       // slotCountEdit
    bool slotChosen = false; // slotList has a selected entry
    QString displayNameTh;     // displayNameThEdit
    QString displayNameEn;   // displayNameEnEdit
    QString shortName;       // shortNameEdit
    QString pictureFolder;         // pictureFolderEdit
    QString countLogin;      // failedLoginLimitEdit
    // Captions of the labels named by some messages, as the window shows them.
    QString slotCaption = velmic::slotCaption(), displayNameThCaption = velmic::displayNameThCaption(),
            displayNameEnCaption = velmic::displayNameEnCaption(), pictureFolderCaption = velmic::pictureFolderCaption();
    // Saved; of these only the link is checked, and only for a NUL.
    QString slot;            // the chosen slot's number
    QString payrollDb;          // the chosen payroll definition
    QString leaveLink;    // leaveLinkEdit
};

// The numbers of a save that passed the checks, each parsed once.
struct GeneralNumbers {
    int port = 0;
    int slotCount = 0;
    int countLogin = 0;
    int slot = 0;
};

// The general tab's fields, as a refusal names the one at fault.
enum class GeneralField {
    DocumentFolder, Port, Payroll, SlotCount, Slot, DisplayNameTh, DisplayNameEn, ShortName, PictureFolder, LeaveLink, CountLogin
};

struct ValidationFailure {
    QString message;
    GeneralField field; // where the administrator mends it
};

// The save's checks in their fixed order; the first failure, or nothing when
// all pass (and then the numbers, into parsed when given). A text field that
// holds a NUL fails, named by its caption. A port, slot count, login limit or
// slot that is not a whole number raises Error.
std::optional<ValidationFailure> validateGeneralTab(const GeneralTabInput &in, GeneralNumbers *parsed = nullptr);

// The checks of the three values velmic.ini holds, in the save's order: the
// first failure, or nothing (and then the numbers, into parsed when given;
// its slot stays). Not a whole number: Error.
std::optional<ValidationFailure> checkProgramValues(const QString &port, const QString &slotCount,
                                                    const QString &countLogin, GeneralNumbers *parsed = nullptr);

// A document folder must be one folder directly under wwwroot.
bool isSingleFolderName(const QString &trimmedName);

} // namespace velmic
