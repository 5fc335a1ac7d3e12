// Keeps the db target non-empty until its first classes land.
namespace varnel_db_target {}
