/*
 * Brings the model's line count to its setting and keeps the store's sections in step. Lines are
 * either cut from the end or added there, and a rebuild is treated as adding from zero.
 */
#include "LineSections.h"

#include "ArxXInifile.h"
#include "NumiraConfig.h"
#include "PanelModel.h"

#include <QCoreApplication>

QString LineSections::name(int index)
{
    return Prefix + QString::number(index + 1);
}

QStringList LineSections::adjustLineCount(PanelModel &model, TArxXInifile &store, bool rebuild)
{
    const int n = model.settings().NoOfLines;
    int from = model.lineCount();
    if (rebuild) {
        // The lines there now are gone before any is built again.
        for (int i = 0; i < from; ++i)
            model.setExists(i, false);
        // With from at 0 a rebuild takes the adding path below and erases no section. A count of 0
        // would then return early as unchanged, so the model is emptied here.
        from = 0;
        if (n == 0)
            model.setLineCount(0);
    }
    if (n == from)
        return {};
    if (n < from) {
        // From 5 lines to 3, k runs over 3 and 4 and erases "Numira4" and "Numira5".
        for (int k = n; k < from; ++k) {
            const QString section = name(k);
            if (store.SectionExists(section))
                store.EraseSection(section);
        }
        model.setLineCount(n);
        return {};
    }
    const bool storeHasSections = store.SectionNames(QString()).has_value();
    QStringList rejected;
    model.setLineCount(n);
    for (int i = from; i < n; ++i) {
        NumiraConfig config;
        const QString section = name(i);
        if (storeHasSections && store.SectionExists(section)) {
            try {
                config = NumiraConfig::fromConfigXml(store.GetSectionXml(section, Prefix), config);
            } catch (const ArxError &e) {
                // The line keeps the defaults; the other lines are still built.
                rejected.append(QCoreApplication::translate("LineSections", "line %1 (section %2): %3")
                                    .arg(i + 1)
                                    .arg(section, e.message()));
            }
        }
        model.setLineConfig(i, config);
    }
    return rejected;
}
