// The upload dialog ("Upload 3DLUT to Online Huevault"): the user describes
// the current LUT before it goes to the online library. It only collects
// and checks the data (TLutSubmitModel); the online commands upload.
#pragma once
#include <memory>
#include <functional>
#include <string>

#include "session/lut_submit_model.h"
#include "windows/kromel_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kromel {

class TLutSubmitDialog : public TKromelWindow {
 public:
  // Over a model of its own.
  explicit TLutSubmitDialog(TSessionRoot& Root, QWidget* Parent = nullptr);
  // Over Model (the window's); OK writes the widgets' values into it.
  TLutSubmitDialog(TSessionRoot& Root, TLutSubmitModel& Model, QWidget* Parent = nullptr);

 private:
  TLutSubmitDialog(TSessionRoot& Root, TLutSubmitModel* Given, QWidget* Parent);
  std::unique_ptr<TLutSubmitModel> FOwnModel;

 public:
  TLutSubmitModel& Model;
  // Opens the terms page (set by the online commands; nothing when empty).
  std::function<void()> OnOpenTerms;

  QLabel* AuthorValue = nullptr;          // LutAuthorValueLabel
  QLabel* EmailValue = nullptr;           // EmailValueLabel
  QLineEdit* LutNameEdit = nullptr;
  QLineEdit* LutShortNameEdit = nullptr;
  QLineEdit* CommentEdit = nullptr;
  QLineEdit* ManualTagsEdit = nullptr;
  QRadioButton* Visible[4] = {};          // only me, friends, everyone, commercial
  QComboBox* InputLogComboBox = nullptr;
  QLabel* CategoryLabel = nullptr;
  QComboBox* CategoryComboBox = nullptr;
  QCheckBox* TermsAgreementCheckBox = nullptr;
  QPushButton* TermsConditionsLabel = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // FormShow: the model from the account state, the preferences and the
  // main window's input log; the widgets from the model.
  void FormShow();
  // The widgets' values into the model.
  void TakeValues();
  void ModelEnding(bool Accepted) override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void ShowModel();
  // The short name edit is being set to follow the LUT name.
  bool FFollowing = false;
};

}  // namespace kromel
