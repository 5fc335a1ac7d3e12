// Keeps the bot target non-empty until its first classes land.
namespace varnel_bot_target {}
