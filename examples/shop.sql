-- The shop's catalogue: scripts/serve makes shop.db from this text. The rules
-- list the items by their numbers, 1 up to the first number missing, and a
-- basket names each item by its one digit, so the numbers run from 1 to at most 9.
-- Prices are in cents.
-- Write-ahead logging, a setting kept in the file: a request that reads never
-- waits for one that writes, nor the other way round.
PRAGMA journal_mode = WAL;
CREATE TABLE Items (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL, Price INTEGER NOT NULL);
INSERT INTO Items (Id, Name, Price) VALUES
  (1, 'Tea, green', 450),
  (2, 'Coffee beans', 890),
  (3, 'Honey jar', 625),
  (4, 'Oat biscuits', 275),
  (5, 'Jam "Morello"', 540);
