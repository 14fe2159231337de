// Element lookups. Ids are unique across the whole page, so screens find their parts by id.
export const $ = (sel, root = document) => root.querySelector(sel);
export const $$ = (sel, root = document) => Array.from(root.querySelectorAll(sel));
