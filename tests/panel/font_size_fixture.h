// The real dialog started at one of the desktop's font sizes, for the tests of what fits.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <memory>

#include "panel_harness.h"

namespace brelin::testing {

// The parameter is the application font's point size; 0 keeps the platform's own. The font is
// put back after each test, so that the next one starts from the platform's.
class PanelAtFontSize : public ::testing::TestWithParam<qreal> {
 protected:
  void SetUp() override {
    saved_ = QApplication::font();
    if (GetParam() > 0) {
      QFont font = saved_;
      font.setPointSizeF(GetParam());
      QApplication::setFont(font);
    }
    panel_ = std::make_unique<PanelHarness>();
    panel_->Start();
  }
  void TearDown() override {
    panel_.reset();
    QApplication::setFont(saved_);
  }

  QFont saved_;
  std::unique_ptr<PanelHarness> panel_;
};

}  // namespace brelin::testing
