/*
 * Returns true when the collaborator is present; otherwise writes one line to stderr, asserts in
 * debug builds and returns false.
 */
#include "classic/core/required.h"

#include <cassert>
#include <cstdio>

bool RequireCollaborator(bool present, const char *component, const char *collaborator)
{
    if (present)
        return true;
    std::fprintf(stderr, "%s made without its %s\n", component, collaborator);
    assert(!"a component was made without a collaborator it cannot work without");
    return false;
}
