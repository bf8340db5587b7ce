export const codec = "loader";
