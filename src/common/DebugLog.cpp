#include "common/DebugLog.h"

namespace vantorel {

// Information and above as usual; debug lines only when asked for.
Q_LOGGING_CATEGORY(lcVantorel, "vantorel", QtInfoMsg)

}  // namespace vantorel
