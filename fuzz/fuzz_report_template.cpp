// The report template parser fed with arbitrary bytes. A template it accepts must write out
// into XML it accepts again, and its texts must be checkable.
#include "FuzzFile.h"
#include "report/ReportTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzFile::ensureApplication();
    ReportTemplate t;
    QString error;
    if (!t.fromXml(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error))
        return 0;
    for (const ReportBand& b : t.bands)
        for (const ReportObject& o : b.objects)
            (void)ReportTemplate::expressionProblem(o.text);
    ReportTemplate again;
    if (!again.fromXml(t.toXml(), &error))
        abort(); // a template this program wrote and cannot read back
    return 0;
}
