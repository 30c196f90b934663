#include "monitoring/DbReadSql.h"

namespace vantorel {

namespace {

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

TReadSql::TReadSql(TSelectText text) : text_(FromUtf8(text.Text())) {}

TReadSql::TReadSql(TSelectText pattern, const QStringList &names) : text_(FromUtf8(pattern.Text()))
{
    for (const QString &name : names) text_ = text_.arg(name);
}

}  // namespace vantorel
