#include "main/image_pass.hpp"

namespace kestrel::main {

std::vector<std::string> pending_image_loads(const app::App& app) {
  std::vector<std::string> out;
  if (!app.settings.images_enabled) return out;
  const types::Channel* channel = app.current_channel();
  if (channel == nullptr) return out;
  const auto messages = app.messages_by_channel.find(channel->id);
  if (messages == app.messages_by_channel.end()) return out;
  for (const types::Message& message : messages->second)
    for (const types::Attachment& attachment : message.attachments)
      if (attachment.is_image() && !app.images.contains(attachment.url)) out.push_back(attachment.url);
  return out;
}

}  // namespace kestrel::main
