#pragma once

namespace tessiva {

// Loads Qt's own Chinese texts (standard buttons such as 是/否/确定/取消, the
// line edits' context menus) into the running application. False when the
// translation file is not installed; the texts then stay English.
bool installQtTranslation();

} // namespace tessiva
