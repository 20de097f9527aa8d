// The document window's print commands: nothing of its own without a print
// preview; with one, Print prints from the preview and Print Preview closes it.
#include "shell/ChildFrame.h"

#include "AppFixture.h"

#include <QFile>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

using ChildFrameTest = tvtest::AppFixture;

TEST_F(ChildFrameTest, PrintCommandsGoToThePreviewWhileItIsShown)
{
    NewDocument();
    auto* frame = qobject_cast<CChildFrame*>(m_Frame->ActiveDocumentWindow());
    ASSERT_NE(frame, nullptr);
    auto previewCheck = [frame] {
        CCmdUI ui(ID_FILE_PRINT_PREVIEW);
        EXPECT_TRUE(frame->OnUpdateCommand(&ui));
        return ui.m_Check.value_or(-1);
    };
    EXPECT_EQ(previewCheck(), 0);
    EXPECT_TRUE(frame->OnCommand(ID_FILE_PRINT));
    QApplication::processEvents();

    const QString pdf = m_Dir + QStringLiteral("/preview.pdf");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    auto* preview = new QPrintPreviewDialog(&printer, frame->widget());
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, [](QPrinter* p) {
        QPainter painter(p);
        painter.drawText(100, 100, QStringLiteral("scene"));
    });
    preview->show();
    QApplication::processEvents();
    EXPECT_EQ(frame->PrintPreview(), preview);
    EXPECT_EQ(previewCheck(), 1);

    EXPECT_TRUE(frame->OnCommand(ID_FILE_PRINT_DIRECT));
    EXPECT_FALSE(QFile::exists(pdf)); // posted, not yet run
    QApplication::processEvents();
    EXPECT_TRUE(QFile::exists(pdf));

    EXPECT_TRUE(frame->OnCommand(ID_FILE_PRINT_PREVIEW));
    QApplication::processEvents();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(previewCheck(), 0);
    delete preview;
}

} // namespace
