#include "commands/chat_history/chat_commands.h"
#include "lib/command_binding.h"

namespace qs {

void register_chat_history_bodies(BodyTable& bodies) {
    using namespace chat;
    bodies.bind("chat_history_get_workspace", &chat_history_get_workspace);
    bodies.bind("chat_history_set_workspace", &chat_history_set_workspace);
    bodies.bind("chat_history_list_open_sessions", &chat_history_list_open_sessions);
    bodies.bind("chat_history_create_session", &chat_history_create_session);
    bodies.bind("chat_history_get_session", &chat_history_get_session);
    bodies.bind("chat_history_replace_messages", &chat_history_replace_messages);
    bodies.bind("chat_history_set_session_status", &chat_history_set_session_status);
    bodies.bind("chat_history_update_session_meta", &chat_history_update_session_meta);
    bodies.bind("chat_history_register_tab", &chat_history_register_tab);
    bodies.bind("chat_history_set_composer_draft", &chat_history_set_composer_draft);
    bodies.bind("chat_history_get_session_settings", &chat_history_get_session_settings);
    bodies.bind("chat_history_update_session_settings", &chat_history_update_session_settings);
    bodies.bind("chat_history_replace_session_context_paths", &chat_history_replace_session_context_paths);
}

}  // namespace qs
