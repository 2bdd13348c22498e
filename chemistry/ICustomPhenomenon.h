#pragma once
// A reaction's own effect, made from its template under the vessel: the
// reaction engine tells it which vessel it follows.
#include "engine/SceneObject.h"

namespace chemistry {

class ICustomPhenomenon {
public:
    virtual ~ICustomPhenomenon() = default;
    virtual void SetOriginParent(engine::Transform& ori) = 0;
};

} // namespace chemistry
