// Handlers whose behaviour is not built yet: panning.
// Each is bound to its control already; filling in the body is all that is
// left.  Until then they do nothing, which is also what they do without a
// picture.
#include "main_window.h"

namespace morlinde::shell {

// Panning and the typed display size.
void TSDIAppForm::Image1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TSDIAppForm::Image1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

}  // namespace morlinde::shell
