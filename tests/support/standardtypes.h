#pragma once
#include <QStringList>

// The five standard document types as a start-up seeds them, one row each as
// "VTD_SEQ|VTD_DESC_TH|VTD_DESC_EN|VTD_TITLENAME".
inline QStringList standardRows()
{
    return {
        QStringLiteral("1|ใบจ่ายเงินเดือน|Payslip|Payslip"),
        QStringLiteral("2|หนังสือรับรองการหักภาษี ณ ที่จ่าย 50 ทวิ|Certificate of Withholding Tax|PND50"),
        QStringLiteral("3|ภ.ง.ด.91|PND 91|PND91"),
        QStringLiteral("4|ภ.ง.ด.3|PND 3|PNDx3"),
        QStringLiteral("5|รายงานอื่นๆ|Other Documents|OTHER"),
    };
}
