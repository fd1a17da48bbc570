// The About box: icon, program name and version, and the adapter in use.
#include "panel/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "brelin_version.h"
#include "panel/app_resources.h"
#include "panel/dialog_units.h"
#include "panel/layout.h"

QString CAboutDlg::AboutSecondLine(const QString& adapter_name) {
  return QStringLiteral("Release %1, %2").arg(QString::fromLatin1(brelin::kVersion), adapter_name);
}

CAboutDlg::CAboutDlg(const QString& adapter_name, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(brelin::kAboutCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setModal(true);
  const brelin::DialogUnits units(font());
  setFixedSize(units.X(brelin::kAboutWidthDlu), units.Y(brelin::kAboutHeightDlu));
  setFont(brelin::DialogUnits::TextFont(font()));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setGeometry(units.Rect(14, 14, 21, 20));
  icon->setPixmap(brelin::ApplicationIcon().pixmap(32, 32));

  auto* name = new QLabel(QString::fromUtf8(brelin::kAboutFirstLine), this);
  name->setObjectName(QStringLiteral("name"));
  name->setTextFormat(Qt::PlainText);
  name->setGeometry(units.Rect(42, 14, 114, 8));

  auto* adapter = new QLabel(this);
  adapter->setObjectName(QStringLiteral("adapter"));
  adapter->setTextFormat(Qt::PlainText);
  adapter->setGeometry(units.Rect(42, 26, 114, 8));
  // The first line is the window's fixed text; the release the program really is comes here, with
  // the bus. A bus named by its kernel driver can be longer than the line; the tip keeps it whole.
  const QString line = AboutSecondLine(adapter_name);
  adapter->setText(adapter->fontMetrics().elidedText(line, Qt::ElideRight, adapter->width()));
  adapter->setToolTip(line);

  auto* ok = new QPushButton(tr("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setGeometry(units.Rect(113, 41, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
