-- The guest book's database: scripts/serve makes guestbook.db from this text.
CREATE TABLE Entries (Id INTEGER PRIMARY KEY, Visitor TEXT, Message TEXT);
INSERT INTO Entries (Visitor, Message) VALUES ('Ada', 'First!'), ('Brian', 'It''s a "fine" book.');
