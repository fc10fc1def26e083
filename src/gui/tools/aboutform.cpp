#include "gui/tools/aboutform.h"

#include "core/base/helppage.h"
#include "core/base/localtext.h"
#include "core/base/verinfo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// A std::exception from the version information gives an empty string, so that label shows
// nothing.
QString VersionKey(TVerInfoType kind) {
    try {
        return AppVerInfo().GetPreDefKeyString(kind);
    } catch (const std::exception&) {
        return {};
    }
}

QString FileVersion() {
    try {
        return AppVerInfo().FileVersion();
    } catch (const std::exception&) {
        return {};
    }
}

// Address and text are both HTML-escaped before they go into the anchor, so characters such as &
// or quotes stay literal in the markup.
QString LinkHtml(const QString& href, const QString& text) {
    return u"<a href=\"%1\" style=\"color:#0070C0\">%2</a>"_s.arg(href.toHtmlEscaped(), text.toHtmlEscaped());
}

// Sets the object name and returns the same label, so creating and naming fit in one expression.
QLabel* Named(QLabel* label, const QString& name) {
    label->setObjectName(name);
    return label;
}

} // namespace

TAboutForm::TAboutForm(const QUrl& helpPage, QWidget* parent) : QDialog(parent) {
    setObjectName(u"AboutForm"_s);
    setWindowTitle(LocalText("About"));
    auto* header = new QFrame(this);
    header->setObjectName(u"AboutHeader"_s);
    // The QLabel rule turns every label inside the header white.
    header->setStyleSheet(u"#AboutHeader { background: #2F5597; } QLabel { color: white; }"_s);
    auto* title = new QLabel(QApplication::applicationDisplayName(), header);
    title->setStyleSheet(u"font-size: 22pt; font-weight: bold"_s);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->addWidget(title);

    auto* middle = new QFrame(this);
    middle->setObjectName(u"AboutMiddle"_s);
    middle->setStyleSheet(
        u"#AboutMiddle { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #DCE6F2); }"_s);
    lblProductName = Named(new QLabel(VersionKey(TVerInfoType::viProductName), middle), u"lblProductName"_s);
    QFont bold = lblProductName->font();
    bold.setBold(true);
    lblProductName->setFont(bold);
    // When the file version cannot be read, the label still shows the prefix with nothing after
    // the colon.
    lblVersion = Named(new QLabel(LocalText("Version") + u": "_s + FileVersion(), middle), u"lblVersion"_s);
    lblCopyright = Named(new QLabel(VersionKey(TVerInfoType::viLegalCopyright), middle), u"lblCopyright"_s);
    const QString site = ProductWebSite();
    SiteLabel = Named(new QLabel(LinkHtml(site, site), middle), u"SiteLabel"_s);
    // No web site means no site link.
    SiteLabel->setVisible(!site.isEmpty());
    lblNeedHelp =
        Named(new QLabel(LinkHtml(helpPage.toString(), LocalText("NeedHelp")), middle), u"lblNeedHelp"_s);
    lblNeedHelp->setAlignment(Qt::AlignRight);
    // An empty help page hides the "Need Help?" link.
    lblNeedHelp->setVisible(!helpPage.isEmpty());
    for (QLabel* link : {SiteLabel, lblNeedHelp}) {
        link->setTextFormat(Qt::RichText);
        link->setCursor(Qt::PointingHandCursor);
        // A failing open is ignored, as the user can still read the address.
        connect(link, &QLabel::linkActivated, this,
                [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    }
    auto* links = new QHBoxLayout;
    links->addWidget(SiteLabel);
    links->addStretch();
    links->addWidget(lblNeedHelp);
    auto* info = new QVBoxLayout(middle);
    info->setContentsMargins(16, 15, 16, 15);
    info->addWidget(lblProductName);
    info->addWidget(lblVersion);
    info->addWidget(lblCopyright);
    info->addStretch();
    info->addLayout(links);

    OKButton = new QPushButton(LocalText("OK"), this);
    OKButton->setObjectName(u"OKButton"_s);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 8, 12, 10);
    bottom->addStretch();
    bottom->addWidget(OKButton);

    auto* layout = new QVBoxLayout(this);
    // Zero margins and spacing let the header and the panel reach the window's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    // The middle panel takes all extra height, so the header and the button row keep their natural
    // size.
    layout->addWidget(middle, 1);
    layout->addLayout(bottom);
    setMinimumSize(406, 329);
}

void ExecuteAbout(const QUrl& helpPage, QWidget* parent) {
    // exec blocks until the dialog is closed, and the form is destroyed when this function
    // returns.
    TAboutForm form(helpPage, parent);
    form.exec();
}

} // namespace kestrix::gui
