/*
 * Saves, loads and merges file-name lists, and asks the Yes/No question with a "Don't show me
 * again." box. Saving writes the list's text through TSafeFileWriter and commits it; loading reads
 * the whole file before parsing it up to the first empty line. Every file failure becomes
 * std::system_error with an error number, EIO when none is known.
 */
#include "foundation/file_name_list.h"

#include <cerrno>
#include <system_error>

#include "foundation/files.h"
#include "platform/translate.h"

namespace kromel {

void TFileNameList::AddFileNames(const TFileNameList& Other) {
  // Adding walks a copy, so when Other is this list the loop still ends, each name then appearing
  // twice.
  const TStrings Names = Other.ToStringList();  // Other may be this list
  for (const std::string& S : Names) Add(S);
}

void TFileNameList::SaveToFile(const std::string& FileName) const {
  const std::string Text = GetTextStr();
  TSafeFileWriter W(FileName);
  // A zero error code would read as success, hence the EIO fallback.
  if (!W.Opened())
    throw std::system_error(W.ErrorCode() ? W.ErrorCode() : EIO, std::generic_category(),
                            "Cannot create file " + FileName);
  if (!W.Write(Text.data(), Text.size()) || !W.Commit())
    throw std::system_error(W.ErrorCode() ? W.ErrorCode() : EIO, std::generic_category(),
                            "Cannot write file " + FileName);
}

void TFileNameList::LoadFromFile(const std::string& FileName) {
  std::string Bytes;
  // errno is cleared first so only this read's number is reported.
  errno = 0;
  if (!LoadFileToString(FileName, Bytes))
    throw std::system_error(errno ? errno : EIO, std::generic_category(),
                            "Cannot read file " + FileName);
  // The text is parsed only after the whole file was read.
  SetTextUntilBlank(Bytes);
}

bool MessageDlgDontShowAgain(const std::string& Title, const std::string& Msg, TMsgDlgType DlgType,
                             int32_t& ModalResult) {
  TCheckBoxQuestion Q;
  Q.Title = Title;
  Q.Text = Msg;
  Q.DlgType = DlgType;
  Q.CheckBoxCaption = _("Don't show me again.");
  Q.Height = 169;
  Q.CheckBoxTop = 121;
  Q.CheckBoxLeft = 8;
  Q.CheckBoxWidth = 200;
  const TCheckBoxAnswer A = PlatformAskYesNoCheckBox(Q);
  switch (A.Button) {
    case TPromptAnswer::Yes: ModalResult = mrYes; break;
    case TPromptAnswer::No: ModalResult = mrNo; break;
    case TPromptAnswer::OK: ModalResult = mrOk; break;
    // Cancel and closing the dialog any other way both give mrCancel.
    case TPromptAnswer::Cancel:
    case TPromptAnswer::Closed: ModalResult = mrCancel; break;
  }
  return A.Checked;
}

}  // namespace kromel
