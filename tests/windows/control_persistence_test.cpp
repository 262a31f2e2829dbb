// The generic persistence of a form's controls in the settings store.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include "windows/control_persistence.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

using ControlPersistence = WindowTest;

// The form holds one control of each kind, each named with its class word, plus a tab page and two
// group boxes. The test saves them under "KromelTest", reads the stored values straight from the
// settings key, then changes the controls and loads them back.
TEST_F(ControlPersistence, ControlsPersistOnTheFormAndItsTabsOnly) {
  QWidget Form;
  auto* Combo = new QComboBox(&Form);
  Combo->setObjectName("LUTSizeComboBox");
  Combo->addItems({"a", "b", "c"});
  Combo->setCurrentIndex(1);
  auto* Check = new QCheckBox(&Form);
  Check->setObjectName("ConfirmExitCheckBox");
  Check->setChecked(true);
  auto* Slider = new QSlider(&Form);
  Slider->setObjectName("LUTExtrapolationLimitTrackBar");
  Slider->setRange(0, 10);
  Slider->setValue(7);
  auto* Edit = new QLineEdit(&Form);
  Edit->setObjectName("MyEditFolderEdit");  // the class word goes wherever it stands
  Edit->setText("x");
  // This group box has no name and no "RadioGroup" property, so the checkbox inside it is expected
  // to have no stored value, unlike the checkbox on the tab page.
  auto* Group = new QGroupBox(&Form);
  auto* InGroup = new QCheckBox(Group);
  InGroup->setObjectName("InGroupCheckBox");
  auto* Radio = new QGroupBox(&Form);
  Radio->setObjectName("ModeRadioGroup");
  // With this property the group is stored as one integer, the index of its checked button: R1
  // checked gives "Mode" 1.
  Radio->setProperty("RadioGroup", true);
  auto* R0 = new QRadioButton("0", Radio);
  auto* R1 = new QRadioButton("1", Radio);
  R1->setChecked(true);
  auto* Tabs = new QTabWidget(&Form);
  auto* Page = new QWidget();
  Tabs->addTab(Page, "Page");
  auto* OnTab = new QCheckBox(Page);
  OnTab->setObjectName("OnTabCheckBox");
  OnTab->setChecked(true);
  SaveControlsToRegistry(&Form, "KromelTest", Settings);

  TRegistry R(Settings);
  // The key must already exist, made by the save above.
  ASSERT_TRUE(R.OpenKey("Software\\KromelTest\\", false));
  EXPECT_EQ(R.ReadInteger("LUTSize"), 1);
  EXPECT_TRUE(R.ReadBool("ConfirmExit"));
  EXPECT_EQ(R.ReadInteger("LUTExtrapolationLimit"), 7);
  // "MyEditFolderEdit" is stored as "MyFolder": "Edit" is removed from the middle of the name as
  // well as from its end.
  EXPECT_EQ(R.ReadString("MyFolder"), "x");
  EXPECT_EQ(R.ReadInteger("Mode"), 1);
  EXPECT_TRUE(R.ReadBool("OnTab"));
  EXPECT_FALSE(R.ValueExists("InGroup"));

  // Back: every value, an index beyond the list selects the last item.
  R.WriteInteger("LUTSize", 99);
  // Writing 0 checks that the load selects the radio button by its index, so R0 becomes checked.
  R.WriteInteger("Mode", 0);
  R.CloseKey();
  // The controls are moved off their stored values so the load's effect can be seen; the combo
  // stays at 1 and gets 99 from the store.
  Check->setChecked(false);
  Slider->setValue(0);
  Edit->clear();
  OnTab->setChecked(false);
  LoadControlsFromRegistry(&Form, "KromelTest", Settings);
  // 99 is past the three items, so the last one, index 2, is selected.
  EXPECT_EQ(Combo->currentIndex(), 2);
  EXPECT_TRUE(Check->isChecked());
  EXPECT_EQ(Slider->value(), 7);
  EXPECT_EQ(Edit->text(), "x");
  EXPECT_TRUE(R0->isChecked());
  EXPECT_TRUE(OnTab->isChecked());
}


}  // namespace
}  // namespace kromel::windows_test
