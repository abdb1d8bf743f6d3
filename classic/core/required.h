#pragma once

// A collaborator a component cannot work without is handed to it when the
// component is made, never left to an optional setter whose default would
// quietly answer "nobody", "no slots" or "free". This is where a missing one
// is said loudly: an assertion in a debug build, one line on the error
// output in a release build.

// True when the collaborator is there.
bool RequireCollaborator(bool present, const char *component, const char *collaborator);
