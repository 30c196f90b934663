#pragma once
// The program's own debug lines. They stay silent unless the user turns them on, for example
// with the environment variable QT_LOGGING_RULES="vantorel.debug=true".
#include <QLoggingCategory>

namespace vantorel {

Q_DECLARE_LOGGING_CATEGORY(lcVantorel)

}  // namespace vantorel
