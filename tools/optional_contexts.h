#pragma once
// The optional tool pages that the tool-set flags word can select besides input and halation. The
// registered effect selects none of them; here they are bare contexts that declare no page and pass
// the state through, so that the factory and the instance can make them for any flags word.
#include "ofx/effect_context.h"

namespace quenatix::ofx {

#define QUENATIX_OPTIONAL_CONTEXT(NAME)                                                                     \
    class NAME : public EffectContext {                                                                      \
    public:                                                                                                  \
        using EffectContext::EffectContext;                                                                  \
    };

QUENATIX_OPTIONAL_CONTEXT(FilmProfileContext)
QUENATIX_OPTIONAL_CONTEXT(FilmPrintContext)

#undef QUENATIX_OPTIONAL_CONTEXT

} // namespace quenatix::ofx
