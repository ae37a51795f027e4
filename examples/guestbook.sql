-- The guest book's database: scripts/serve makes guestbook.db from this text.
-- Write-ahead logging, a setting kept in the file: a request that reads never
-- waits for one that writes, nor the other way round.
PRAGMA journal_mode = WAL;
CREATE TABLE Entries (Id INTEGER PRIMARY KEY, Visitor TEXT, Message TEXT);
INSERT INTO Entries (Visitor, Message) VALUES ('Ada', 'First!'), ('Brian', 'It''s a "fine" book.');
